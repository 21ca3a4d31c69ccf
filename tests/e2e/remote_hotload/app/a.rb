def value_a; "a1"; end
