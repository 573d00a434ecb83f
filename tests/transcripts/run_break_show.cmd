zshow
