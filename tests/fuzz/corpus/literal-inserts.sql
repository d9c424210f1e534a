;INSERT INTO T (A, "b c", D) VALUES (1, -2.50, 'it''s', DATE '2024-01-01', TRUE, NULL, 1e3);
insert into "X" values (.5, TIMESTAMP '1.2.2024 1:2:3') -- c
;
