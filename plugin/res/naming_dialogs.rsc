# The numbering and order dialogs. The picture 215 holds the order picker; the
# dialog replaces the placeholder picture 675 by the picture of its order.

# File numbering and plot order of the batch to files by geometry.
dialog 716 "文件命名规则设置"
  font 9 "宋体"
  size 330 214
  style popup caption sysmenu modalframe
  control -1 static "前  缀" 10 12 36 10
  control 216 edit "" 50 10 110 14 border autohscroll tabstop
  control -1 static "起始编号" 10 32 36 10
  control 217 edit "" 50 30 50 14 border autohscroll tabstop
  control -1 static "后  缀" 10 52 36 10
  control 261 edit "" 50 50 110 14 border autohscroll tabstop
  control -1 static "编号位数" 10 72 36 10
  control 886 combo "" 50 70 50 80 dropdownlist tabstop items "  1" "  2" "  3" "  4" "  5"
  control 887 static "" 10 88 160 116
  control 215 picture "" 174 10 147 107 bitmap 675
  control 1 button "确  定" 184 150 56 24 default tabstop
  control 2 button "取  消" 256 150 56 24 tabstop
end

# Numbering and order of the batch to files by frame definition.
dialog 807 "序号、顺序设置"
  font 9 "宋体"
  size 330 236
  style popup caption sysmenu modalframe
  control 900 check "文件名前面插入序号" 10 10 100 10 tabstop
  control 229 static "前  缀" 10 28 36 10
  control 216 edit "" 50 26 110 14 border autohscroll tabstop
  control 230 static "起始序号" 10 48 36 10
  control 217 edit "" 50 46 50 14 border autohscroll tabstop
  control 901 static "序号后缀" 10 68 36 10
  control 261 edit "" 50 66 110 14 border autohscroll tabstop
  control 902 static "序号位数" 10 88 36 10
  control 886 combo "" 50 86 50 80 dropdownlist tabstop items "  1" "  2" "  3" "  4" "  5"
  control 887 static "" 10 106 160 120
  control 873 radio "按图框优先级 + 图号" 174 10 100 10 group tabstop
  control 874 radio "按图中位置" 174 24 100 10
  control 215 picture "" 174 40 147 107 bitmap 675 group
  control 1 button "确  定" 184 178 56 24 default tabstop
  control 2 button "取  消" 256 178 56 24 tabstop
end

# Renumbering the drawing numbers of the chosen frames.
dialog 826 "图号重编"
  font 9 "宋体"
  size 190 236
  style popup caption sysmenu modalframe
  control -1 static "前  缀" 10 12 36 10
  control 216 edit "" 50 10 130 14 border autohscroll tabstop
  control -1 static "起始编号" 10 32 36 10
  control 217 edit "" 50 30 50 14 border autohscroll tabstop
  control -1 static "后  缀" 10 52 36 10
  control 261 edit "" 50 50 130 14 border autohscroll tabstop
  control -1 static "编号位数" 10 72 36 10
  control 886 combo "" 50 70 50 80 dropdownlist tabstop items "  1" "  2" "  3" "  4" "  5"
  control 887 static "" 10 88 170 112
  control 1 button "确  定" 24 204 56 24 default tabstop
  control 2 button "取  消" 110 204 56 24 tabstop
end

# Plot order of the batch to paper; the caption is set when it opens.
dialog 829 ""
  font 9 "宋体"
  size 160 156
  style popup caption sysmenu modalframe
  control 215 picture "" 6 6 147 107 bitmap 675
  control 1 button "确  定" 14 122 56 24 default tabstop
  control 2 button "取  消" 90 122 56 24 tabstop
end
