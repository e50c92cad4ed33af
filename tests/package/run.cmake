# Installs the built library into one prefix and moves that prefix to
# another directory, as a relocated package or a bundle would, then checks
# the moved installation (installation.cmake).

include(${CMAKE_CURRENT_LIST_DIR}/installation.cmake)

set(prefix ${WORK_DIR}/staging)
set(moved ${WORK_DIR}/moved)
file(REMOVE_RECURSE ${WORK_DIR})

run(${CMAKE_COMMAND} --install ${TORVO_BUILD_DIR} --prefix ${prefix})
file(RENAME ${prefix} ${moved})
check_installation(${moved})
