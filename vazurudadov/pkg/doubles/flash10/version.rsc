# The browser control of version 10, which setup keeps where it is registered.
version 1 fileversion=10,0,45,2
value "FileDescription" "Shockwave Flash"
value "ProductVersion" "10,0,45,2"
end
