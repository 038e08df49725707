# Dialogs of the stamp library: the manager with its list of stamps and the
# placement options of stamps, a new stamp, the view of one picture, the
# size and the validity date of one stamp; and the stamp choice before a
# plot by frame definition.

# The manager: one row per stamp of the working copy.
dialog 824 "印章库管理"
  font 9 "宋体"
  size 560 270
  style popup caption sysmenu modalframe
  control 1164 list "" 7 7 546 170 report single showsel border tabstop
  control 929 check "印章随机旋转微小角度" 7 184 100 10 tabstop
  control 930 check "印章后置" 112 184 60 10 tabstop
  control -1 static "当前印章库文件：" 7 202 66 10
  control 877 static "存储路径" 74 202 479 10 noprefix
  control 897 button "录入新印章" 7 228 70 24 tabstop
  control 896 button "导出印章库" 83 228 70 24 tabstop
  control 895 button "导入印章库" 159 228 70 24 tabstop
  control 1 button "确  定" 465 228 42 24 default tabstop
  control 2 button "取  消" 511 228 42 24 tabstop
end

# A new stamp: its picture, name, code, type, width and validity date.
dialog 819 "印章"
  font 9 "宋体"
  size 260 290
  style popup caption sysmenu modalframe
  control 215 frame "" 7 7 246 100 black
  control -1 group "" 7 110 246 70
  control -1 static "印章名：" 20 122 40 10
  control 914 edit "" 64 120 150 14 border center autohscroll tabstop
  control -1 static "授权码：" 20 142 40 10
  control 915 edit "" 64 140 150 14 border center password autohscroll tabstop
  control 229 static "注：授权码范围 0 - 999999" 20 158 180 10
  control 230 static "    授权码输入 0 表示无需授权" 20 168 180 10
  control -1 group "" 7 182 246 70
  control 873 radio "注册章" 20 192 42 10 group tabstop
  control 874 radio "出图章" 64 192 42 10
  control 875 radio "项目章" 108 192 42 10
  control 876 radio "竣工章" 152 192 42 10
  control 877 radio "不分类" 196 192 42 10
  control -1 static "印章宽度：" 20 212 44 10
  control 916 edit "" 64 210 60 14 border center autohscroll tabstop
  control -1 static "mm" 128 212 20 10
  control -1 static "有效期：" 20 232 44 10
  control 1004 date "" 64 230 90 14 shortdate tabstop
  control 1 button "确  定" 60 258 60 24 default tabstop
  control 2 button "取  消" 140 258 60 24 tabstop
end

# One stamp's picture.
dialog 818 "印章"
  font 9 "宋体"
  size 260 150
  style popup caption sysmenu modalframe
  control 215 frame "" 7 7 246 100 black
  control 1 button "关 闭" 100 116 60 24 default tabstop
end

# The width of one stamp; the height follows in proportion.
dialog 821 "修改印章尺寸"
  font 9 "宋体"
  size 180 76
  style popup caption sysmenu modalframe
  control -1 static "印章宽度：" 14 14 44 10
  control 916 edit "" 60 12 70 14 border center autohscroll tabstop
  control -1 static "mm" 134 14 20 10
  control 1 button "确 定" 20 42 60 24 default tabstop
  control 2 button "取 消" 100 42 60 24 tabstop
end

# The validity date of one stamp.
dialog 820 "修改有效期"
  font 9 "宋体"
  size 180 76
  style popup caption sysmenu modalframe
  control -1 static "有效期：" 14 14 44 10
  control 1004 date "" 60 12 90 14 shortdate tabstop
  control 1 button "确 定" 20 42 60 24 default tabstop
  control 2 button "取 消" 100 42 60 24 tabstop
end

# The stamp choice before a plot: one row per stamp slot.
dialog 822 "印章授权"
  font 9 "宋体"
  size 330 196
  style popup caption sysmenu modalframe
  control 882 group "" 7 4 316 46
  control 942 check "注册章" 14 14 44 10 tabstop
  control 926 combo "" 62 12 110 120 dropdownlist tabstop
  control 946 static "授权码：" 180 14 36 10
  control 918 edit "" 218 12 70 14 border center password number autohscroll tabstop
  control 947 static "√" 296 14 12 10
  control 954 static "印章库内无注册章，所选图框也未录入注册章位置" 62 14 246 10 center hidden disabled
  control 943 check "出图章" 14 32 44 10 tabstop
  control 927 combo "" 62 30 110 120 dropdownlist tabstop
  control 948 static "授权码：" 180 32 36 10
  control 919 edit "" 218 30 70 14 border center password number autohscroll tabstop
  control 949 static "√" 296 32 12 10
  control 955 static "印章库内无注册章，所选图框也未录入注册章位置" 62 32 246 10 center hidden disabled
  control 883 group "" 7 52 316 46
  control 944 check "项目章" 14 62 44 10 tabstop
  control 928 combo "" 62 60 110 120 dropdownlist tabstop
  control 950 static "授权码：" 180 62 36 10
  control 920 edit "" 218 60 70 14 border center password number autohscroll tabstop
  control 951 static "√" 296 62 12 10
  control 956 static "印章库内无注册章，所选图框也未录入注册章位置" 62 62 246 10 center hidden disabled
  control 945 check "竣工章" 14 80 44 10 tabstop
  control 929 combo "" 62 78 110 120 dropdownlist tabstop
  control 952 static "授权码：" 180 80 36 10
  control 921 edit "" 218 78 70 14 border center password number autohscroll tabstop
  control 953 static "√" 296 80 12 10
  control 957 static "印章库内无注册章，所选图框也未录入注册章位置" 62 80 246 10 center hidden disabled
  control 884 group "" 7 100 316 52
  control 1 button "确 定" 90 162 60 24 default tabstop
  control 2 button "取 消" 180 162 60 24 tabstop
end
