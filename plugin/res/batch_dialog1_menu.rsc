# The context menu of the batch dialog to files by geometry's list: paper
# statistics by the five standards.
menu 721
  popup "统计"
    item 32786 "按A4标准统计纸张数"
    item 32787 "按A3标准统计纸张数"
    item 32794 "按A2标准统计纸张数"
    item 32795 "按A1标准统计纸张数"
    item 32796 "按A0标准统计纸张数"
  end
end
