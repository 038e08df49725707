# The outer-rectangle settings: the margin mode with its fixed margin or
# percentage of the short side, and the 1:√2 proportions.

dialog 831 "生成外框设置"
  font 9 "宋体"
  size 220 124
  style popup caption sysmenu modalframe
  control 928 radio "生成的外框不外扩" 10 10 150 10 group tabstop
  control 929 radio "四周外扩固定尺寸" 10 28 90 10
  control 202 edit "" 104 26 60 14 border center autohscroll tabstop
  control 930 radio "四周按短边长度比例外扩" 10 46 90 10
  control 203 edit "" 104 44 60 14 border center autohscroll tabstop
  control 230 static "%" 168 46 10 10
  control 942 check "外框长宽比标准化（1:√2）" 10 66 150 10 tabstop
  control 1 button "确  定" 30 90 60 24 default tabstop
  control 2 button "取  消" 130 90 60 24 tabstop
end
