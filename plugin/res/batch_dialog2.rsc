# The batch dialog to files by frame definition. Checks 903 and 916 share one
# place; the colour swatch 399 shows beside them for DWF, JPG and PNG output.
# The margin entries are filled when the dialog opens, item 1 of 862 whenever
# the format changes.
dialog 806 "批打印至文件"
  font 9 "宋体"
  size 460 300
  style popup caption sysmenu
  control 1164 list "" 7 7 446 180 report showsel border tabstop
  control 229 static "打印样式" 8 196 40 10 right
  control 861 combo "" 52 194 110 120 dropdownlist tabstop
  control 958 button "" 166 193 16 14 tabstop
  control 230 static "周边留白" 190 196 40 10 right
  control 867 combo "" 234 194 70 150 dropdown tabstop
  control -1 static "输出格式" 8 216 40 10 right
  control 866 combo "" 52 214 64 100 dropdownlist tabstop items "  PDF" "  DWF" "  JPG" "  PNG" "  PLT" "  EPS" "  DWG"
  control 903 check "合并PDF" 124 215 56 10 tabstop
  control 916 check "存为图块" 124 215 56 10 hidden tabstop
  control 399 frame "" 124 213 56 14 hidden
  control 863 check "打印签名" 190 215 56 10 tabstop
  control 864 check "打印印章" 250 215 56 10 tabstop
  control 905 static "存储路径" 8 236 40 10 right
  control 862 combo "" 52 234 90 100 dropdownlist tabstop items " 源文件路径" " 源文件路径\PDF" " 其他路径"
  control 877 static "存储路径" 146 236 306 10 center
  control 488 progress "" 8 254 340 14 hidden smooth
  control 899 button "序号、排序" 8 268 70 24 tabstop
  control 900 button "生 成 目 录" 84 268 70 24 tabstop
  control 934 button "中 断 打 印" 350 250 100 24 hidden tabstop
  control 1 button "打 印" 308 268 66 24 default tabstop
  control 2 button "取 消" 384 268 66 24 tabstop
end
