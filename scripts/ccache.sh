# A compiler cache shared by every build folder and every clone on this machine (paths are taken
# relative to the clone), so a second build compiles only what changed. Sourced by the scripts
# that configure a build; does nothing where ccache is not installed.
export CCACHE_BASEDIR=$ROOT
cache_options() {
  command -v ccache >/dev/null && echo "-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  return 0
}
