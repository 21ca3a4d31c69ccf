</textarea><script>alert(1)</script>
