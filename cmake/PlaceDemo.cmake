# Places the bundled demo song stores beside the built program: the files of FROM (resources/demo) go into
# TO/demo/, and FROM/lumora.ini, which points the program at them, into TO. A file already there is the user's
# (an edited store, its side file, a changed ini file) and is never written over: only missing files are copied.
# cmake -DFROM=<resources/demo> -DTO=<bin folder> -P PlaceDemo.cmake
file(GLOB_RECURSE files RELATIVE "${FROM}" "${FROM}/*")
list(REMOVE_ITEM files lumora.ini)
foreach(f IN LISTS files)
  if(NOT EXISTS "${TO}/demo/${f}")
    get_filename_component(dir "${TO}/demo/${f}" DIRECTORY)
    file(COPY "${FROM}/${f}" DESTINATION "${dir}")
  endif()
endforeach()
if(NOT EXISTS "${TO}/lumora.ini")
  file(COPY "${FROM}/lumora.ini" DESTINATION "${TO}")
endif()
