def value_b; "b1"; end
