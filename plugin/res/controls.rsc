# Shared dialog controls: the option chooser, the one-line text dialog and
# the progress window.

# Option chooser: no caption, thin border; its size is set when it opens.
dialog 605 ""
  font 9 "宋体"
  size 80 60
  style popup thinborder
end

# One-line text dialog; the caption follows the caller's mode.
dialog 809 "修改文件名"
  font 9 "宋体"
  size 200 66
  style popup caption sysmenu modalframe
  control 202 edit "" 10 10 180 14 border center autohscroll tabstop
  control 1 button "确  定" 30 34 60 24 default tabstop
  control 2 button "取  消" 110 34 60 24 tabstop
end

# Progress window: one bar filling it.
dialog 455 "进度条"
  font 9 "宋体"
  size 200 16
  style popup caption sysmenu
  control 488 progress "" 0 0 200 16 smooth
end
