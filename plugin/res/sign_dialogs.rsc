# Dialogs of the signature authorisation: the signers of the drawing and the
# grant of one signer.

# The signers: number, name, validity left and the grant cell.
dialog 817 "签名授权"
  font 9 "宋体"
  size 260 200
  style popup caption sysmenu modalframe
  control 1164 list "" 7 7 246 156 report single showsel border tabstop
  control 1 button "关  闭" 100 170 60 24 default tabstop
end

# The grant: the signer's code and the days.
dialog 701 "签名授权"
  font 9 "宋体"
  size 180 96
  style popup caption sysmenu modalframe
  control -1 static "签名授权码：" 8 12 64 10
  control 264 edit "" 76 10 92 14 border center password autohscroll tabstop
  control -1 static "授权期限（天）：" 8 34 66 10
  control 265 edit "" 76 32 92 14 border center autohscroll tabstop
  control 1 button "确 定" 20 62 60 24 default tabstop
  control 2 button "取 消" 100 62 60 24 tabstop
end
