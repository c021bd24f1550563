# The browser control of version 8, which setup replaces at its registered path.
version 1 fileversion=8,0,22,0
value "FileDescription" "Shockwave Flash"
value "ProductVersion" "8,0,22,0"
end
