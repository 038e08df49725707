# Dialogs of the core: print settings, quick commands and about.

# Print settings. Labels 933, 943 and 946 are replaced when the dialog opens.
dialog 825 "打印设置"
  font 9 "宋体"
  size 330 262
  style popup caption sysmenu modalframe
  control 229 group "1、打印设置" 7 7 155 82
  control 927 check "打印线宽" 14 20 70 10 tabstop
  control 929 check "打印戳记" 14 34 70 10 tabstop
  control 932 check "文字转图形" 14 48 70 10 tabstop
  control 941 check "不留白时，打印最外边线" 14 62 140 10 tabstop
  control 928 check "打印透明度" 88 20 70 10 tabstop
  control 230 group "2、PDF、DWF分辨率" 168 7 155 82
  control 931 slider "" 174 18 143 14 tabstop
  control 933 static "矢量" 176 34 140 10
  control 944 slider "" 174 50 143 14 tabstop
  control 943 static "格栅" 176 66 140 10
  control 904 group "3、PDF纸张方向" 7 94 155 82
  control 960 radio "保持原始方向" 14 106 70 10 group tabstop
  control 961 radio "全部转为横放" 14 122 70 10
  control 962 radio "全部转为竖放" 14 138 70 10
  control 216 picture "" 90 104 30 30 notify bitmap 743
  control 217 picture "" 126 104 30 30 notify bitmap 744
  control 963 radio "" 101 138 10 10 group tabstop
  control 964 radio "" 137 138 10 10
  control 903 group "4、JPG、PNG输出纸张放大系数" 168 94 155 40 group
  control 945 slider "" 174 105 143 14 tabstop
  control 946 static "放大系数" 176 121 140 10
  control 901 group "5、输出设置" 168 138 155 38
  control 930 check "批量打印单张后，打开所在文件夹" 174 149 145 10 tabstop
  control 940 check "PDF合并完成后，打开该文件" 174 162 145 10 tabstop
  control 934 check "直线覆盖" 174 176 60 10 hidden
  control 939 check "直线合并" 238 176 60 10 hidden
  control 215 picture "" 174 176 80 40 hidden bitmap 722
  control 902 group "6、通用型批打 / 批打到纸张：以下图形视作打印外框" 7 180 316 50
  control 935 check " PLine线形成的矩形 （必选）" 14 192 140 10 disabled
  control 936 check " 零散直线组成的矩形" 14 204 140 10 tabstop
  control 942 check " 排除空白的矩形" 14 216 140 10 tabstop
  control 937 check " 所有的图块、外部参照" 164 192 150 10 tabstop
  control 938 check " 仅最外框为矩形的图块、外部参照" 164 204 150 10 tabstop
  control 1 button "确  定" 180 234 60 24 default tabstop
  control 2 button "取  消" 256 234 60 24 tabstop
end

# Quick commands: the list of commands and their aliases, and the edit box
# that is laid over an alias cell while it is edited.
dialog 253 "快捷命令配置"
  font 9 "宋体"
  size 220 250
  style popup caption sysmenu modalframe
  control 1164 list "" 7 7 206 200 report single showsel border tabstop
  control 202 edit "" 7 7 60 12 hidden border center autohscroll
  control 224 button "清  空" 7 216 60 24 tabstop
  control 1 button "确  定" 80 216 60 24 default tabstop
  control 2 button "取  消" 153 216 60 24 tabstop
end

# About.
dialog 251 "关于Korvix..."
  font 9 "宋体"
  size 315 187
  style popup caption sysmenu modalframe
  control -1 picture "" 10 10 43 43 bitmap 695
  control 364 static "" 60 14 245 110 center
  control -1 line "" 10 130 295 1 etched
  control -1 line "" 10 148 295 1 etched
  control 2 button "关 闭" 245 156 60 24 default tabstop
end
