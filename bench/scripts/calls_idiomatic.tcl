proc inc1 {v} { expr {$v + 1} }
set n 0
for {set i 0} {$i < 200000} {incr i} {
    set n [inc1 $n]
}
