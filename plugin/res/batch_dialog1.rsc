# The batch dialog to files by geometry. Checks 903 and 916 share one place,
# and the colour swatch 399 shows there too for DWF, JPG and PNG output; for
# PLT and EPS the dialog moves check 915 to that place. The margin entries are
# replaced when the dialog opens, item 1 of 862 whenever the format changes.
dialog 712 "批打印至文件"
  font 9 "宋体"
  size 420 300
  style popup caption sysmenu
  control 1164 list "" 7 7 406 180 report showsel border tabstop
  control 229 static "打印样式" 8 196 40 10 right
  control 861 combo "" 52 194 110 120 dropdownlist tabstop
  control 958 button "" 166 193 16 14 tabstop
  control 230 static "周边留白" 190 196 40 10 right
  control 864 combo "" 234 194 70 150 dropdown tabstop items " 不留白" " + 01 mm" " + 02 mm" " + 03 mm" " + 04 mm" " + 05 mm" " + 06 mm" " + 07 mm" " + 08 mm" " + 09 mm" " + 10 mm" " + 11 mm" " + 12 mm" " + 13 mm" " + 14 mm" " + 15 mm" " - 01 mm" " - 02 mm" " - 03 mm" " - 04 mm" " - 05 mm" " - 06 mm" " - 07 mm" " - 08 mm" " - 09 mm" " - 10 mm" " - 11 mm" " - 12 mm" " - 13 mm" " - 14 mm" " - 15 mm"
  control -1 static "输出格式" 8 216 40 10 right
  control 863 combo "" 52 214 64 100 dropdownlist tabstop items "  PDF" "  DWF" "  JPG" "  PNG" "  PLT" "  EPS" "  DWG"
  control 903 check "合并PDF" 124 215 56 10 tabstop
  control 916 check "存为图块" 124 215 56 10 hidden tabstop
  control 399 frame "" 124 213 56 14 hidden
  control 915 check "打印签名" 190 215 56 10 tabstop
  control 905 static "存储路径" 8 236 40 10 right
  control 862 combo "" 52 234 90 100 dropdownlist tabstop items " 源文件路径" " 源文件路径\PDF" " 其他路径"
  control 877 static "存储路径" 146 236 266 10 center
  control 488 progress "" 8 254 300 14 hidden smooth
  control 880 button "比例、过滤" 8 268 70 24 tabstop
  control 876 button "命名、排序" 84 268 70 24 tabstop
  control 934 button "中 断 打 印" 310 250 100 24 hidden tabstop
  control 1 button "打 印" 268 268 66 24 default tabstop
  control 2 button "取 消" 344 268 66 24 tabstop
end
