def version; 1; end
