file(REMOVE_RECURSE
  "CMakeFiles/korvane_core.dir/src/app/tool_settings.cpp.o"
  "CMakeFiles/korvane_core.dir/src/app/tool_settings.cpp.o.d"
  "CMakeFiles/korvane_core.dir/src/common/app_paths.cpp.o"
  "CMakeFiles/korvane_core.dir/src/common/app_paths.cpp.o.d"
  "CMakeFiles/korvane_core.dir/src/common/file_util.cpp.o"
  "CMakeFiles/korvane_core.dir/src/common/file_util.cpp.o.d"
  "CMakeFiles/korvane_core.dir/src/common/file_util_posix.cpp.o"
  "CMakeFiles/korvane_core.dir/src/common/file_util_posix.cpp.o.d"
  "CMakeFiles/korvane_core.dir/src/common/gbk_posix.cpp.o"
  "CMakeFiles/korvane_core.dir/src/common/gbk_posix.cpp.o.d"
  "CMakeFiles/korvane_core.dir/src/common/helpers.cpp.o"
  "CMakeFiles/korvane_core.dir/src/common/helpers.cpp.o.d"
  "CMakeFiles/korvane_core.dir/src/common/ini.cpp.o"
  "CMakeFiles/korvane_core.dir/src/common/ini.cpp.o.d"
  "CMakeFiles/korvane_core.dir/src/common/text.cpp.o"
  "CMakeFiles/korvane_core.dir/src/common/text.cpp.o.d"
  "CMakeFiles/korvane_core.dir/src/platform/shell.cpp.o"
  "CMakeFiles/korvane_core.dir/src/platform/shell.cpp.o.d"
  "libkorvane_core.a"
  "libkorvane_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/korvane_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
