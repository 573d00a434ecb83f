system -c echo never
quit
