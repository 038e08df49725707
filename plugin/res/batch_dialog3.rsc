# The batch dialog to paper. The progress bar 488 lies over the combo row and
# the abort button 934 over the filter and sort buttons; both are shown only
# while a run plots. The auto-rotate check 640 is never shown.
dialog 830 "批打印至纸张"
  font 9 "宋体"
  size 420 268
  style popup caption sysmenu
  control 1164 list "" 7 7 406 180 report showsel border tabstop
  control -1 group "" 7 190 222 44
  control -1 static "打印设备" 12 202 40 10 right
  control 961 combo "" 56 200 166 120 dropdownlist tabstop
  control -1 static "打印样式" 12 218 40 10 right
  control 861 combo "" 56 216 146 120 dropdownlist tabstop
  control 958 button "Button1" 206 215 16 14 tabstop
  control -1 group "" 234 190 80 44
  control 873 radio "打印到纸张" 240 202 68 10 group tabstop
  control 874 radio "输出为PLT" 240 218 68 10
  control -1 group "" 318 190 95 44
  control 916 check "逐份打印" 324 202 60 10 group tabstop
  control 915 check "打印签名" 324 218 60 10 tabstop
  control 640 check "自动旋转" 386 202 24 10 hidden tabstop
  control -1 group "" 7 236 406 28
  control 488 progress "" 7 194 406 14 hidden smooth
  control 962 button "过 滤" 12 242 66 18 tabstop
  control 963 button "排 序" 84 242 66 18 tabstop
  control 934 button "中 断 打 印" 12 242 138 18 hidden tabstop
  control 1 button "打 印" 268 242 66 18 default tabstop
  control 2 button "取 消" 342 242 66 18 tabstop
end
