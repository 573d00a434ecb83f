nx
