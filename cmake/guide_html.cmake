# Builds the user guide's HTML page from its Markdown with cmark-gfm (GitHub
# tables), inside a page of its own: UTF-8, a title, a readable width. Run as
#   cmake -DCMARK=<cmark-gfm> -DSOURCE=<使用说明.md> -DOUTPUT=<page.html> -P guide_html.cmake
execute_process(
  COMMAND ${CMARK} --extension table --extension autolink --to html ${SOURCE}
  OUTPUT_VARIABLE body
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmark-gfm could not convert ${SOURCE} (${result})")
endif()
# Each section heading gets its text as its id, so that a page can lead to
# it (让好友加入.html opens 使用说明.html#让好友加入).
# An id holds no blanks: those become hyphens.
string(REGEX MATCHALL "<h2>[^<]*</h2>" headings "${body}")
foreach(heading IN LISTS headings)
  string(REGEX REPLACE "<h2>([^<]*)</h2>" "\\1" text "${heading}")
  string(REPLACE " " "-" id "${text}")
  string(REPLACE "${heading}" "<h2 id=\"${id}\">${text}</h2>" body "${body}")
endforeach()
set(head [=[<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Korvane 使用说明</title>
<style>
body { font-family: "Microsoft YaHei", "微软雅黑", sans-serif; max-width: 60em; margin: 2em auto;
       padding: 0 1em; line-height: 1.6; color: #222; }
h1, h2 { border-bottom: 1px solid #ddd; padding-bottom: .2em; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #ccc; padding: .3em .6em; vertical-align: top; }
th { background: #f3f3f3; }
code { background: #f3f3f3; padding: 0 .25em; border-radius: 3px; }
img { max-width: 100%; border: 1px solid #ddd; }
</style>
</head>
<body>
]=])
file(WRITE ${OUTPUT} "${head}${body}</body>\n</html>\n")
