# The block attribute refresh: the source reference's attributes as rows of
# number, mark, tag and value; the refresh button and the exit button.

dialog 833 "图块属性刷新"
  font 9 "宋体"
  size 300 220
  style popup caption sysmenu modalframe
  control 1164 list "" 7 7 286 176 report single showsel border tabstop
  control 965 button "选择图框刷新属性" 110 190 100 24 tabstop
  control 1 button "退 出" 223 190 70 24 default tabstop
end
