# The context menu of the batch dialog to files by frame definition's list:
# paper statistics by the five standards and the two workbooks of the rows.
menu 722
  popup "统计"
    item 32786 "按A4标准统计纸张数"
    item 32787 "按A3标准统计纸张数"
    item 32794 "按A2标准统计纸张数"
    item 32795 "按A1标准统计纸张数"
    item 32796 "按A0标准统计纸张数"
    separator
    item 32797 "文件清单导出至Excel"
    separator
    item 32798 "目录导出至Excel"
  end
end
