# Fails when a file of one layer of the engine includes a header of a layer
# it may not use: the layers only include downward.
#   cmake -DLAYER=<name> -DALLOWED="<layer>;..." -DFILES="<file>;..." -DSTAMP=<file> -P CheckLayerIncludes.cmake
# A header's layer is its folder under textops/ (base, encoding, search,
# durable, pass); MbText.h, the code page's text rules, is the encodings'; the
# other headers at textops/ itself are the operations', the top.

cmake_minimum_required(VERSION 3.24)

function(layer_of header out)
  if(header MATCHES "^textops/(base|encoding|search|durable|pass)/")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(header STREQUAL "textops/MbText.h")
    set(${out} "encoding" PARENT_SCOPE)
  else()
    set(${out} "operations" PARENT_SCOPE)
  endif()
endfunction()

set(wrong "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"textops/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    layer_of("${header}" layer)
    if(NOT layer STREQUAL LAYER AND NOT layer IN_LIST ALLOWED)
      string(APPEND wrong "\n  ${file}: ${header} (layer '${layer}')")
    endif()
  endforeach()
endforeach()
if(wrong)
  message(FATAL_ERROR "the engine's layer '${LAYER}' may include only '${LAYER}' and: ${ALLOWED}; these include above it:${wrong}")
endif()
file(TOUCH "${STAMP}")
