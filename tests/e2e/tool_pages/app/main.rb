# A game with no manual exported yet: the development server's pages are what the test reads.
def tick args
end
