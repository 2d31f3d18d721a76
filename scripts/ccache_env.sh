# Sourced by the build scripts (and by hand: `. scripts/ccache_env.sh` from the checkout)
# so that the compiler cache serves every build, in this clone or a fresh one elsewhere.
# Objects are keyed on paths relative to the checkout.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Precompiled headers are cacheable only with these (the header's build time and mtime
# would otherwise make every user of it a miss).
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
# A precompiled header is up to ~190 MB; without this each of its users hashes it whole
# again to look itself up (~1.5 s a file), with it the hash is kept by inode and mtime.
export CCACHE_INODECACHE=true
