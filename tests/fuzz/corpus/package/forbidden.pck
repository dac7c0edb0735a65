Data/ax
./DVUpdatex