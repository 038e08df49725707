# The older batch plot to paper. Group box A holds everything; B holds the
# frame kinds and the groups C (plot order picture) and D (plot target).
# Button 648 lies where 647 lies, label 229 and edit 265 where the list lies;
# the dialog shows the ones of the frame kind.
dialog 574 "批打印到纸张（旧版）"
  font 9 "宋体"
  size 270 290
  style popup caption sysmenu modalframe
  control 882 group "A、打印机设置" 7 7 256 244
  control 649 button "打印设置" 14 18 60 24 default tabstop
  control 860 static "打印机: 未选择打印机" 80 20 175 10
  control 861 static "纸  张: 未选择纸张" 80 32 175 10
  control 883 group "B、图框形式" 14 48 242 198
  control 641 radio "指定图块" 20 60 100 10 group tabstop
  control 642 radio "指定图层上封闭矩形" 20 72 100 10
  control 643 radio "自行选择封闭矩形" 20 84 100 10
  control 644 radio "自行选点确定" 20 96 100 10
  control 651 radio "自行选择图集确定打印范围" 20 108 104 10
  control 647 button "从图中选择图块" 130 56 120 18 tabstop
  control 648 button "从图中选择图层" 130 56 120 18 hidden tabstop
  control 1164 listbox "" 130 76 120 44 ownerdrawfixed hasstrings notify border tabstop group
  control 229 static "打印范围从图集周边外扩：" 130 78 120 10 hidden
  control 265 edit "" 130 92 60 12 hidden border autohscroll tabstop
  control 884 group "C、打印顺序" 20 122 160 120
  control 215 picture "" 26 132 147 107 bitmap 675
  control 885 group "D、打印目标" 184 122 66 120
  control 650 check "打印到PLT文件" 188 136 60 10 tabstop
  control 640 check "自动旋转" 188 152 60 10 tabstop
  control 230 static "打印份数：" 188 170 60 10
  control 264 edit "" 188 182 40 12 border number tabstop
  control 1 button "打 印" 120 258 60 24 tabstop
  control 2 button "取 消" 196 258 60 24 tabstop
end
