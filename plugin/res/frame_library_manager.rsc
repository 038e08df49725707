# The frame library manager: the tab dialog and its three pages.

# The manager. The pages fill the display area of the tab control 902; the
# button 897 shows while the definition list is the page shown.
dialog 804 "图框信息库管理"
  font 9 "宋体"
  size 520 330
  style popup caption sysmenu modalframe
  control 902 tab "" 7 7 506 282 tabstop
  control 897 button "录入新图框" 7 297 84 26 tabstop
  control 895 button "导入设置" 100 297 76 26 tabstop
  control 896 button "导出设置" 185 297 76 26 tabstop
  control 1 button "确  定" 350 297 76 26 default tabstop
  control 2 button "取  消" 437 297 76 26 tabstop
end

# The list of frame definitions.
dialog 584 ""
  font 9 "宋体"
  size 500 260
  style child
  control 1164 list "" 4 4 492 252 report single showsel border tabstop
end

# The catalogue settings.
dialog 805 ""
  font 9 "宋体"
  size 500 260
  style child
  control 882 group "1、目录字体设置" 7 6 486 54
  control 200 button "选择字符获取参数" 14 20 100 26 tabstop
  control 229 static "ByLayer" 124 28 40 10
  control 399 static "" 124 25 16 16 border
  control 230 static "" 170 28 316 10
  control 883 group "2、目录内容设置" 7 66 486 188
  control 897 button "增加列" 14 80 70 26 tabstop
  control 224 button "删除列" 90 80 70 26 tabstop
  control 898 check "绘制目录内容边框线" 180 88 120 10 tabstop
  control 215 static "" 14 112 472 136 black
end

# The other settings.
dialog 808 ""
  font 9 "宋体"
  size 500 260
  style child
  control 882 group "1、图框信息自动按录入范围居中布置" 7 6 486 40
  control 906 check "图号 (A)" 16 22 70 10 tabstop
  control 907 check "版次 (B)" 94 22 70 10 tabstop
  control 908 check "图名 (C)" 172 22 70 10 tabstop
  control 909 check "日期 (D)" 250 22 70 10 tabstop
  control 910 check "信息1 (E)" 328 22 70 10 tabstop
  control 911 check "信息2 (F)" 406 22 70 10 tabstop
  control 883 group "2、当图框上有多个图名时，图名之间字符设置" 7 52 486 50
  control -1 static "多图名间字符设置" 16 68 70 10
  control 912 edit "" 90 66 60 14 border autohscroll tabstop
  control 887 static "" 16 86 470 10
  control 884 group "3、加长纸张的命名方式" 7 108 486 146
  control 928 radio "国标" 16 124 60 10 group tabstop
  control 929 radio "方式01" 16 140 60 10
  control 930 radio "方式02" 16 156 60 10
  control 931 radio "方式03（浙江图审）" 16 172 90 10
  control 932 radio "方式04" 16 188 60 10
  control 933 radio "方式05" 16 204 60 10
  control 934 radio "方式06（甘肃图审）" 16 220 90 10
  control 862 static "国 标：" 130 130 40 10
  control 966 static "" 176 130 70 10
  control 967 static "" 250 130 70 10
  control 968 static "" 324 130 70 10
  control 969 static "" 398 130 70 10
  control 863 static "示 例：" 130 150 40 10
  control 970 static "" 176 150 70 10
  control 971 static "" 250 150 70 10
  control 972 static "" 324 150 70 10
  control 973 static "" 398 150 70 10
  control 864 static "" 130 174 356 24
end
