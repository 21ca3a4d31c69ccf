# No tests at all.
def helper_only args, assert
end
