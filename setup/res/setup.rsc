# The installer's dialog: the releases to install for, the install folder,
# and the layouts while installing and when finished.
dialog 141 "Korvix批打印软件安装"
  font 9 "宋体"
  size 300 232
  style popup caption sysmenu modalframe
  control -1 picture "" 7 7 32 32 bitmap 147
  control 1013 static "" 48 16 245 12
  control -1 line "" 7 42 286 1 etched
  control 1016 static "请选择安装组件：" 7 46 120 10
  control 1018 check "For AutoCAD2007" 14 58 90 10 tabstop
  control 1019 check "For AutoCAD2008" 14 72 90 10 tabstop
  control 1020 check "For AutoCAD2009" 14 86 90 10 tabstop
  control 1027 check "For AutoCAD2010" 14 100 90 10 tabstop
  control 1026 check "For AutoCAD2011" 14 114 90 10 tabstop
  control 1028 check "For AutoCAD2012" 14 128 90 10 tabstop
  control 1029 check "For AutoCAD2013" 14 142 90 10 tabstop
  control 1030 check "For AutoCAD2014" 110 58 90 10 tabstop
  control 1031 check "For AutoCAD2015" 110 72 90 10 tabstop
  control 1032 check "For AutoCAD2016" 110 86 90 10 tabstop
  control 1033 check "For AutoCAD2017" 110 100 90 10 tabstop
  control 1034 check "For AutoCAD2018" 110 114 90 10 tabstop
  control 1035 check "For AutoCAD2019" 110 128 90 10 tabstop
  control 1036 check "For AutoCAD2020" 110 142 90 10 tabstop
  control 1037 check "For AutoCAD2021" 206 58 90 10 tabstop
  control 1038 check "For AutoCAD2022" 206 72 90 10 tabstop
  control 1039 check "For AutoCAD2023" 206 86 90 10 tabstop
  control 1040 check "For AutoCAD2024" 206 100 90 10 tabstop
  control 1041 check "For AutoCAD2025" 206 114 90 10 tabstop
  control 1023 static "安装完成！重启CAD，CAD菜单尾会有以下子菜单：" 7 46 286 10 center hidden
  control 1021 picture "" 7 60 286 100 hidden bitmap 151
  control -1 line "" 7 160 286 1 etched
  control 1017 static "请选择安装路径：" 7 166 120 10
  control 1000 edit "" 7 178 230 14 border autohscroll tabstop
  control 1015 button "浏览..." 242 178 51 14 tabstop
  control 1014 progress "" 7 178 286 14 hidden
  control 1 button "安装完成" 233 170 60 20 hidden tabstop
  control -1 line "" 7 198 286 1 etched
  control 1022 button "安  装" 163 204 60 20 default tabstop
  control 2 button "取  消" 233 204 60 20 tabstop
end
