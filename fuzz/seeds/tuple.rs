#[korvu(transparent)] #[korvu(into = "u64", from = "u64")]
pub(crate) struct Id(#[korvu(default)] pub(in crate::a) u64, std::marker::PhantomData<*const ()>);
