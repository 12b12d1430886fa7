// X Test extension injection: written next.
