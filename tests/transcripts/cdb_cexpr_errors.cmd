; C expressions that do not compile, each with its text; none runs.
load fx
change pc $41 r0 $10
evaluate {}
evaluate { }
evaluate {1 +}
evaluate {(int long long)1}
evaluate {a->x}
evaluate {origin.z}
evaluate {while}
evaluate {a = while}
evaluate {nosuch}
evaluate {{1}}
evaluate {1 + 2
evaluate {add(1, 2)}
evaluate {msg == 0}
evaluate {origin = span}
evaluate {$htx}
evaluate {a + b}
evaluate {1 / msg}
type {}
type {origin.z}
type {guard} x
watch {while}
watch {a
break pcf p:$47 t({1 +})
break pcf p:$47 t({origin.z})
break pcf p:$47 t({guard})
break
watch {guard}
watch
