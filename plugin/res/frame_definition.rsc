# Entering a frame definition: the entry dialog and the naming-rule dialog.

# Entry of a new frame definition. The block label 889 moves into the place
# of the dynamic-block note 870 when the note is hidden.
dialog 717 "录入新图框"
  font 9 "宋体"
  size 330 300
  style popup caption sysmenu modalframe
  control 894 group "1、基本信息（必录项）" 7 7 316 98
  control 870 static "（注：为动态图框）" 14 20 200 10
  control 889 static "未定义" 14 32 300 10
  control 880 button "选择对应纸张" 14 46 100 24 tabstop
  control 861 static "未定义" 120 53 90 10
  control 899 button "调整图框打印范围 □" 214 46 102 24 tabstop
  control 891 button "定义文件命名规则" 14 74 100 24 tabstop
  control 890 static "未定义" 120 81 90 10
  control 893 static "排序优先级别：" 214 81 56 10
  control 892 combo "" 272 79 44 120 tabstop items "  1" "  2" "  3" "  4" "  5" "  6" "  7" "  8" "  9"
  control 895 group "2、信息框录入（非必录）" 7 110 316 90
  control 882 button "点取图号(A)范围 □" 14 122 148 24 tabstop
  control 883 button "点取版次(B)范围 □" 168 122 148 24 tabstop
  control 884 button "点取图名(C)范围 □" 14 148 148 24 tabstop
  control 885 button "点取日期(D)范围 □" 168 148 148 24 tabstop
  control 886 button "点取信息1(E)范围 □" 14 174 148 24 tabstop
  control 887 button "点取信息2(F)范围 □" 168 174 148 24 tabstop
  control 896 group "3、印章框录入（非必录）" 7 204 316 64
  control 897 button "点取注册章放置范围 □" 14 216 148 24 tabstop
  control 898 button "点取出图章放置范围 □" 168 216 148 24 tabstop
  control 900 button "点取项目章放置范围 □" 14 242 148 24 tabstop
  control 901 button "点取竣工章放置范围 □" 168 242 148 24 tabstop
  control 959 button "从已录图框复制信息" 7 272 120 24 tabstop
  control 1 button "确  定" 180 272 64 24 default tabstop
  control 2 button "取  消" 259 272 64 24 tabstop
end

# Naming rule of a frame definition, with the example it makes. The digits
# chooser 886 and its label are hidden.
dialog 718 "文件命名规则设置"
  font 9 "宋体"
  size 320 130
  style popup caption sysmenu modalframe
  control 881 static "文件命名中用以下字母表示各类信息：\n\nA：图号    B：版次    C：图名    D：日期    E：信息1    F：信息2    T：图幅" 10 8 300 36
  control -1 static "文件命名" 10 56 36 10
  control 216 edit "" 50 54 260 14 border autohscroll tabstop
  control -1 static "序号位数" 10 76 36 10 hidden
  control 886 combo "" 50 74 40 80 hidden tabstop items "  1" "  2" "  3" "  4" "  5"
  control 887 static "" 10 78 300 12
  control 1 button "确  定" 80 100 64 24 default tabstop
  control 2 button "取  消" 176 100 64 24 tabstop
end
