# The popup menu of the batch dialog to paper's list.
menu 723
  popup "统计"
    item 32786 "统计纸张数"
  end
end
