
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/app/tool_settings.cpp" "CMakeFiles/korvane_core.dir/src/app/tool_settings.cpp.o" "gcc" "CMakeFiles/korvane_core.dir/src/app/tool_settings.cpp.o.d"
  "/work/main/src/common/app_paths.cpp" "CMakeFiles/korvane_core.dir/src/common/app_paths.cpp.o" "gcc" "CMakeFiles/korvane_core.dir/src/common/app_paths.cpp.o.d"
  "/work/main/src/common/file_util.cpp" "CMakeFiles/korvane_core.dir/src/common/file_util.cpp.o" "gcc" "CMakeFiles/korvane_core.dir/src/common/file_util.cpp.o.d"
  "/work/main/src/common/file_util_posix.cpp" "CMakeFiles/korvane_core.dir/src/common/file_util_posix.cpp.o" "gcc" "CMakeFiles/korvane_core.dir/src/common/file_util_posix.cpp.o.d"
  "/work/main/src/common/gbk_posix.cpp" "CMakeFiles/korvane_core.dir/src/common/gbk_posix.cpp.o" "gcc" "CMakeFiles/korvane_core.dir/src/common/gbk_posix.cpp.o.d"
  "/work/main/src/common/helpers.cpp" "CMakeFiles/korvane_core.dir/src/common/helpers.cpp.o" "gcc" "CMakeFiles/korvane_core.dir/src/common/helpers.cpp.o.d"
  "/work/main/src/common/ini.cpp" "CMakeFiles/korvane_core.dir/src/common/ini.cpp.o" "gcc" "CMakeFiles/korvane_core.dir/src/common/ini.cpp.o.d"
  "/work/main/src/common/text.cpp" "CMakeFiles/korvane_core.dir/src/common/text.cpp.o" "gcc" "CMakeFiles/korvane_core.dir/src/common/text.cpp.o.d"
  "/work/main/src/platform/shell.cpp" "CMakeFiles/korvane_core.dir/src/platform/shell.cpp.o" "gcc" "CMakeFiles/korvane_core.dir/src/platform/shell.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
