# Outside libraries of the core. Each subsystem that starts to use one adds it here,
# so that the link line stays in one place.
find_package(Threads REQUIRED)
target_link_libraries(tolbrane_core PUBLIC Threads::Threads)
