# Paper pickers: the custom-paper dialog (the paper chooser itself uses the
# option chooser's template 605).

# Custom paper size in millimetres, two sides.
dialog 714 "自定义纸张"
  font 9 "宋体"
  size 216 66
  style popup caption sysmenu modalframe
  control -1 static "纸张尺寸（mm）：" 8 12 66 10
  control 880 edit "" 76 10 56 14 border center autohscroll tabstop
  control -1 static "x" 136 12 8 10 center
  control 879 edit "" 148 10 56 14 border center autohscroll tabstop
  control 1 button "确  定" 38 34 60 24 default tabstop
  control 2 button "取  消" 118 34 60 24 tabstop
end
