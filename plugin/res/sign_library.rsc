# Dialogs of the signature library: the manager with its list of
# signatures, the naming of a new signature, the view of one outline and the
# change of an authorisation code (signatures and stamps alike).

# The manager: one row per signature of the working copy.
dialog 823 "签名库管理"
  font 9 "宋体"
  size 330 250
  style popup caption sysmenu modalframe
  control 1164 list "" 7 7 316 170 report single showsel border tabstop
  control -1 static "当前签名库文件：" 7 185 66 10
  control 877 static "存储路径" 74 185 249 10 noprefix
  control 897 button "录入新签名" 7 208 70 24 tabstop
  control 896 button "导出签名库" 83 208 70 24 tabstop
  control 895 button "导入签名库" 159 208 70 24 tabstop
  control 1 button "确  定" 235 208 42 24 default tabstop
  control 2 button "取  消" 281 208 42 24 tabstop
end

# A new signature: its outline, the signer's name and code.
dialog 811 "签名"
  font 9 "宋体"
  size 240 200
  style popup caption sysmenu modalframe
  control 215 frame "" 7 7 226 100 black
  control -1 static "姓  名：" 30 116 40 10
  control 914 edit "" 74 114 120 14 border center autohscroll tabstop
  control -1 static "授权码：" 30 136 40 10
  control 915 edit "" 74 134 120 14 border center password autohscroll tabstop
  control 229 static "注：授权码范围 0 - 999999" 30 152 180 10
  control 230 static "    授权码输入 0 表示无需授权" 30 162 180 10
  control 1 button "确  定" 50 172 60 24 default tabstop
  control 2 button "取  消" 130 172 60 24 tabstop
end

# One signature's outline.
dialog 815 "签名"
  font 9 "宋体"
  size 240 150
  style popup caption sysmenu modalframe
  control 215 frame "" 7 7 226 100 black
  control 1 button "关 闭" 90 116 60 24 default tabstop
end

# The change of an authorisation code.
dialog 816 "授权码修改"
  font 9 "宋体"
  size 200 126
  style popup caption sysmenu modalframe
  control 917 static "原始授权码：" 14 12 54 10
  control 916 edit "" 72 10 110 14 border center password autohscroll tabstop
  control 919 static "新的授权码：" 14 34 54 10
  control 918 edit "" 72 32 110 14 border center password autohscroll tabstop
  control 229 static "注：授权码范围 0 - 999999" 14 54 170 10
  control 230 static "    授权码输入 0 表示无需授权" 14 64 170 10
  control 1 button "确  定" 30 90 60 24 default tabstop
  control 2 button "取  消" 110 90 60 24 tabstop
end
