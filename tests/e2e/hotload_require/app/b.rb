$loads[:b] += 1
B_CONST = 42
