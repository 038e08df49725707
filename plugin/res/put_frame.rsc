# Frame templates of the put-frame command: the list of templates with the
# preview of the selected one, the placement mode and the template folder.

dialog 832 "套图框设置"
  font 9 "宋体"
  size 340 258
  style popup caption sysmenu modalframe
  control 1164 list "" 7 7 180 180 report single showsel border tabstop
  control 215 frame "" 194 7 139 180
  control -1 static "套图框方式：" 7 196 56 10
  control 928 radio "点取放置图框的两个角点" 64 196 110 10 group tabstop
  control 929 radio "选取需要套图框的图形" 180 196 110 10
  control -1 static "图框所在文件夹：" 7 211 66 10
  control 877 static "存储路径" 74 211 259 10 noprefix
  control 897 button "增加图框" 180 228 70 24 tabstop
  control 1 button "关  闭" 263 228 70 24 default tabstop
end
