// Tokens a `macro_rules!` expansion hands over: each fragment arrives in an invisible group. With
// raw identifiers, lifetimes, const generics and every kind of literal around, nothing may be
// lost on the way to the core and back: the generated code compiles.
macro_rules! define {
    ($ty:ty, $len:expr) => {
        #[derive(korvu_derive::Serialize)]
        pub struct Wrapper<'a, T: ?Sized + 'a, const N: usize = 3>
        where
            T: Copy,
        {
            pub r#type: &'a $ty,
            pub bytes: [u8; $len],
            pub other: [u8; { let _ = (b"x\xff", 'c', 1.5e3f64, -1i8, r##"raw"##, "é"); 3 }],
        }
    };
}

define!(Option<T>, 1 + 2);
