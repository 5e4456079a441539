# The direction of the layers, checked in every build: a file of a library may include headers of that
# library and of the libraries it links (directly or through others), nothing else. The rule is read from
# the targets' links, so that what may be included and what is linked are one and the same.
#
# Included from the top-level CMakeLists.txt once every library exists: vkt_layers(<folder> <target> ...)
# names the folder of each library (a subfolder may have a library of its own), or the one source file of a
# program that links several.
# Each library then waits for the target vkt_layer_check, which fails the build on the first file that
# reaches upward or sideways, and on a link that goes upward (a cycle between the libraries).
#
# This file also runs as a script (cmake -P) with ROOT (the source tree) and RULES (the file vkt_layers
# wrote); the test layering_check runs it on tests/fixtures/layers.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  get_filename_component(ROOT "${ROOT}" ABSOLUTE)
  include("${RULES}")
  # The layer that owns `path` (relative to ROOT): the longest layer folder it lies in (or the layer's one
  # file, for a program's own source), or nothing.
  function(vkt_owner path out_var)
    set(owner "")
    set(owner_length 0)
    foreach(folder IN LISTS VKT_LAYER_FOLDERS)
      string(LENGTH "${folder}/" length)
      string(SUBSTRING "${path}" 0 ${length} start)
      if((start STREQUAL "${folder}/" OR path STREQUAL folder) AND length GREATER owner_length)
        set(owner "${folder}")
        set(owner_length ${length})
      endif()
    endforeach()
    set(${out_var} "${owner}" PARENT_SCOPE)
  endfunction()

  set(problems "")
  foreach(folder IN LISTS VKT_LAYER_FOLDERS)
    if(IS_DIRECTORY "${ROOT}/${folder}")
      file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp"
           "${ROOT}/${folder}/*.h.in")
    else()
      set(files "${folder}")
    endif()
    foreach(file IN LISTS files)
      vkt_owner("${file}" owner)
      if(NOT owner STREQUAL folder)
        continue()  # a layer of its own in a subfolder checks it
      endif()
      string(MAKE_C_IDENTIFIER "${owner}" key)
      set(allowed ${VKT_LAYER_ALLOWED_${key}})
      file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*[\">]")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" included "${line}")
        if(included MATCHES "(^|/)\\.\\.(/|$)")
          list(APPEND problems "${file} includes ${included}: name a header from the source tree's root")
          continue()
        endif()
        vkt_owner("${included}" target_folder)
        if(target_folder STREQUAL "" OR target_folder IN_LIST allowed)
          continue()
        endif()
        string(REPLACE ";" ", " allowed_text "${allowed}")
        list(APPEND problems
             "${file} includes ${included} (${target_folder}/), but ${owner}/ may include only ${allowed_text}")
      endforeach()
    endforeach()
  endforeach()
  if(problems)
    string(REPLACE ";" "\n  " text "${problems}")
    message(FATAL_ERROR "A library reaches a layer it does not link:\n  ${text}")
  endif()
  return()
endif()

# The targets `target` links, directly or through others, among `targets`; fails on a cycle.
function(vkt_linked_closure target targets out_var)
  set(closure "")
  set(pending "${target}")
  set(path_${target} "${target}")
  while(pending)
    list(POP_FRONT pending current)
    get_target_property(links ${current} LINK_LIBRARIES)
    foreach(link IN LISTS links)
      if(NOT link IN_LIST targets)
        continue()
      endif()
      if(link STREQUAL target)
        message(FATAL_ERROR "The libraries link in a circle (${path_${current}} -> ${link}): one link goes upward")
      endif()
      if(NOT link IN_LIST closure)
        list(APPEND closure ${link})
        list(APPEND pending ${link})
        set(path_${link} "${path_${current}} -> ${link}")
      endif()
    endforeach()
  endwhile()
  set(${out_var} "${closure}" PARENT_SCOPE)
endfunction()

function(vkt_layers)
  set(folders "")
  set(targets "")
  set(arguments ${ARGN})
  while(arguments)
    list(POP_FRONT arguments folder target)
    list(APPEND folders ${folder})
    list(APPEND targets ${target})
    set(folder_of_${target} ${folder})
  endwhile()

  set(rules "${CMAKE_BINARY_DIR}/generated/layers.cmake")
  set(content "set(VKT_LAYER_FOLDERS \"${folders}\")\n")
  set(inputs "")
  foreach(target IN LISTS targets)
    vkt_linked_closure(${target} "${targets}" closure)
    set(allowed ${folder_of_${target}})
    foreach(linked IN LISTS closure)
      list(APPEND allowed ${folder_of_${linked}})
    endforeach()
    string(MAKE_C_IDENTIFIER "${folder_of_${target}}" key)
    string(APPEND content "set(VKT_LAYER_ALLOWED_${key} \"${allowed}\")\n")
    set(folder "${CMAKE_SOURCE_DIR}/${folder_of_${target}}")
    if(IS_DIRECTORY "${folder}")
      file(GLOB_RECURSE files CONFIGURE_DEPENDS "${folder}/*.h" "${folder}/*.cpp" "${folder}/*.h.in")
      list(APPEND inputs ${files})
    else()
      list(APPEND inputs "${folder}")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT "${rules}" CONTENT "${content}")

  set(stamp "${CMAKE_BINARY_DIR}/generated/layers.checked")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -DRULES=${rules} -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
    COMMAND ${CMAKE_COMMAND} -E touch "${stamp}"
    DEPENDS "${rules}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}" ${inputs}
    COMMENT "Checking that each library includes only the layers it links"
    VERBATIM)
  add_custom_target(vkt_layer_check DEPENDS "${stamp}")
  foreach(target IN LISTS targets)
    add_dependencies(${target} vkt_layer_check)
  endforeach()
  set(VKT_LAYER_RULES "${rules}" PARENT_SCOPE)
endfunction()
