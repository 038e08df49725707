# Dialogs of the batch plotting: the single-plot settings and the small
# editors of the batch dialogs (scale, default scale and filter, filter, file
# name).

# Single-plot settings. The margin entries are replaced when the dialog opens;
# the colour box 399 shows only for DWF, JPG and PNG output.
dialog 715 "打印设置"
  font 9 "宋体"
  size 230 160
  style popup caption sysmenu modalframe
  control -1 static "输出格式" 8 12 44 10 right
  control 862 combo "" 56 10 64 100 dropdownlist tabstop items "  PDF" "  DWF" "  JPG" "  PNG" "  PLT" "  EPS" "  DWG"
  control 399 frame "" 128 8 60 16
  control 229 static "打印样式" 8 32 44 10 right
  control 861 combo "" 56 30 132 120 dropdownlist tabstop
  control 958 button "" 192 29 16 14 tabstop
  control 230 static "周边留白" 8 52 44 10 right
  control 863 combo "" 56 50 64 150 dropdown tabstop items " 不留白" " + 01 mm" " - 01 mm" " + 02 mm" " - 02 mm" " + 03 mm" " - 03 mm" " + 04 mm" " - 04 mm" " + 05 mm" " - 05 mm" " + 06 mm" " - 06 mm" " + 07 mm" " - 07 mm" " + 08 mm" " - 08 mm" " + 09 mm" " - 09 mm" " + 10 mm" " - 10 mm" " + 11 mm" " - 11 mm" " + 12 mm" " - 12 mm" " + 13 mm" " - 13 mm" " + 14 mm" " - 14 mm" " + 15 mm" " - 15 mm"
  control 881 static "打印比例 1mm ＝" 8 72 64 10 right
  control 878 edit "" 76 70 52 14 center autohscroll tabstop
  control 901 static "CAD单位" 132 72 40 10
  control 914 check "自动识别" 176 71 48 10 hidden
  control 915 check "打 印 签 名" 16 92 110 10 tabstop
  control 916 check "DWG拆分时保存为图块" 16 92 110 10 hidden tabstop
  control 913 check "自主选择文件存储" 16 108 110 10 tabstop
  control 1 button "确 定" 50 128 60 24 default tabstop
  control 2 button "取 消" 130 128 60 24 tabstop
end

# Plot scale of one row or of all rows.
dialog 713 "修改打印比例"
  font 9 "宋体"
  size 200 70
  style popup caption sysmenu modalframe
  control 881 static "打印比例 1mm ＝" 8 12 68 10 right
  control 878 edit "" 80 10 60 14 center autohscroll tabstop
  control -1 static "CAD单位" 146 12 40 10
  control 1 button "确  定" 30 36 60 24 default tabstop
  control 2 button "取  消" 110 36 60 24 tabstop
end

# Default scale and size filter of the batch dialog by geometry.
dialog 810 "修改默认打印比例、图纸过滤设置"
  font 9 "宋体"
  size 280 100
  style popup caption sysmenu modalframe
  control -1 group "" 7 4 266 28
  control 229 static "默认打印比例 1mm ＝" 12 14 90 10 right
  control 878 edit "" 106 12 60 14 center autohscroll tabstop
  control 230 static "CAD单位" 172 14 40 10
  control 914 check "自动识别" 216 13 50 10 hidden
  control -1 group "" 7 34 266 28
  control -1 static "排除小图框：面积小于最大图框面积的" 12 44 144 10 right
  control 879 edit "" 160 42 40 14 center autohscroll tabstop
  control -1 static "% 时自动过滤" 204 44 64 10
  control 1 button "确  定" 60 70 60 24 default tabstop
  control 2 button "取  消" 160 70 60 24 tabstop
end

# Size filter of the batch dialog to paper.
dialog 828 "修改图纸过滤系数"
  font 9 "宋体"
  size 260 66
  style popup caption sysmenu modalframe
  control -1 static "排除小图框：面积小于最大图框面积的" 8 12 144 10 right
  control 879 edit "" 156 10 40 14 center autohscroll tabstop
  control -1 static "% 时自动过滤" 200 12 56 10
  control 1 button "确  定" 50 34 60 24 default tabstop
  control 2 button "取  消" 150 34 60 24 tabstop
end

# One output file name.
dialog 102 "修改文件名"
  font 9 "宋体"
  size 200 66
  style popup caption sysmenu modalframe
  control 202 edit "" 10 10 180 14 center autohscroll tabstop
  control 1 button "确  定" 30 34 60 24 default tabstop
  control 2 button "取  消" 110 34 60 24 tabstop
end
