# The hardening Debian builds into its own packages, as `dpkg-buildflags` gives it with
# hardening=+all on Debian 12, in every build and not only the package's: the strong stack
# protector, checked libc calls where sizes are known, format strings that cannot come from
# data, and relocations read-only after an immediate binding. Position-independent executables
# are the compiler's own default there, which is why the list names no -fPIE; forcing
# CMAKE_POSITION_INDEPENDENT_CODE would build the rules core as -fPIC, a few per cent slower.
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# Fortified calls need the optimiser, and the sanitizers check those calls themselves.
if(NOT XQ_SANITIZE)
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
add_link_options(LINKER:-z,relro LINKER:-z,now)
