// An empty translation unit for deliverables that are not built yet.
