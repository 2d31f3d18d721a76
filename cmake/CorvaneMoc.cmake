# corvane_moc_here(): moc for the targets this folder (and its subfolders) adds from here on.
# Their generator step needs only this checkout's headers, so it need not wait for the
# targets they link to be built first.
macro(corvane_moc_here)
  set(CMAKE_AUTOMOC ON)
  set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
endmacro()
