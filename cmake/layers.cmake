# The floors of the program, lowest first. A source of one floor may include headers of its own
# floor and of the floors below it only; configuring stops at an include that runs back up, so
# that such an include never reaches a build.
set(VANTOREL_FLOORS storage config console editors script control)

function(vantorel_check_floors)
  set(below "")
  foreach(floor IN LISTS VANTOREL_FLOORS)
    set(allowed ${below} ${floor})
    set(forbidden ${VANTOREL_FLOORS})
    list(REMOVE_ITEM forbidden ${allowed})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         "${CMAKE_SOURCE_DIR}/${floor}/*.h" "${CMAKE_SOURCE_DIR}/${floor}/*.cpp"
         "${CMAKE_SOURCE_DIR}/${floor}/*.h.in")
    foreach(source IN LISTS sources)
      file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
      foreach(line IN LISTS includes)
        foreach(upper IN LISTS forbidden)
          if(line MATCHES "\"${upper}/")
            file(RELATIVE_PATH name "${CMAKE_SOURCE_DIR}" "${source}")
            message(FATAL_ERROR "${name} includes a header of ${upper}/, a floor above "
                                "${floor}/: ${line}")
          endif()
        endforeach()
      endforeach()
    endforeach()
    list(APPEND below ${floor})
  endforeach()
endfunction()
